import { Group } from 'three';
import { COMPONENT_FACTORIES } from '../generators/index.js';
import { isNumber, isRecord, recordOrEmpty, recordOrNull } from './values.js';
import { resolveLayerColour, resolveLayerTheme } from './theme.js';
import { factoryArguments } from './factory-args.js';
import { setOwnRenderOrder } from './parts.js';
import { applyStencilTestForMask, applyStencilWriteForMask, applyThemeOpacity } from './stencil.js';
import { applyRepeatTransform, applyTransform, placeCircle } from './placement.js';
import { computeMaxChildRadius, createCircleBackgroundMesh, createDropTarget } from './background.js';
import {
  makeExpandFadeAnimation,
  makeFlickerAnimation,
  makeLightPillarAnimation,
  makeMotionAnimation,
  makeRisingOrbsAnimation,
  resolveSpeedScale,
} from './layer-animations.js';
import { MOVING_ENTRANCES, applyEasing, makeDeploy, makeDrawOn, makeFadeIn, makeMove, makeOrbit } from './entrances.js';
import { chargeParts, copiesRefusal, copyCount, createBudget, refuseBeyondLeast, refuseWhenSpent, repeatRefusal, usage } from './budget.js';
import { leastOutput } from './least-output.js';
import { containsMaskLayer, depthRefusal } from './depth.js';
import { keepParts, shareParts } from './shared-parts.js';

// Builders whose every call draws anew (the particles take random places), so copies cannot
// share, and the empty circle, which has nothing to share.
const UNSHARED_KEYS = new Set(['Group_Container', 'Effect_Particles']);

export class ArcanixAssembler {
  constructor() {
    this.group = new Group();
    this.animations = [];
    this.config = null;
    // Opacities from before a circle's fade-in zeroed them, so later readers keep a real base.
    this._preFadeOpacity = new WeakMap();
    this._budget = createBudget();
    // During an assembly: the builder's object of each layer built more than once, which its
    // further copies share (see shared-parts.js), and the materials given their theme opacity.
    this._kept = new Map();
    this._themed = new WeakSet();
    this._repeatsAbove = 0;
  }

  _reportSkipped(layer, error) {
    console.error(`[ArcanixAssembler] Error creating layer ${layer.id}:`, error);
  }

  assemble(config) {
    const layers = isRecord(config) && Array.isArray(config.layers) ? config.layers : [];
    const root = new Group();
    this.group = root;
    this.animations = [];
    this.config = config;
    this._preFadeOpacity = new WeakMap();
    this._budget = createBudget();
    this._kept = new Map();
    this._themed = new WeakSet();
    this._repeatsAbove = 0;

    const rootTheme = this._resolveLayerTheme(isRecord(config) ? config : null, null);
    const activeMaskRef = this._containsMaskLayer(layers) ? 1 : 0;
    const maskContext = { maskRenderOrder: 0, contentRenderOrder: 0, activeMaskRef };
    for (const layer of layers) {
      for (const object of this._buildLayerObjects(layer, rootTheme, maskContext)) root.add(object);
    }
    this._kept = new Map();
    const timeScale = () => {
      const speed = isRecord(this.config) ? this.config.speed : undefined;
      return isNumber(speed) && speed !== 0 ? speed : 1;
    };
    // `nextTime`, when given, is the viewer's next frame after `time`: the figure is shown as it
    // stands between its previous call and that frame, without adding to any speed curve's sum.
    // `part`, when given, asks only for the objects for which `part.moves(object)` holds (the
    // model export keying some nodes): the other animations wait, but for the speed curves, whose
    // sums need every call. The list for a part is made once.
    const parts = new WeakMap();
    const animationsFor = (part) => {
      if (!parts.has(part)) {
        const wanted = (animate) => !Array.isArray(animate.moves) || animate.turning?.().varies === true || animate.moves.some((object) => part.moves(object));
        parts.set(part, this.animations.filter(wanted));
      }
      return parts.get(part);
    };
    root.userData.onAnimate = (time, nextTime, part) => {
      const scale = timeScale();
      const T = time * scale;
      const animations = part ? animationsFor(part) : this.animations;
      if (nextTime === undefined) for (const animate of animations) animate(T);
      else for (const animate of animations) animate(T, nextTime * scale);
    };
    // The calls that only add to the speed curves' sums, for the frames the model export keys
    // nothing at: made once a bake, as the curves are read when it runs.
    root.userData.onAnimate.summing = () => {
      const summing = this.animations.filter((animate) => animate.turning?.().varies === true);
      return (time) => {
        const T = time * timeScale();
        for (const animate of summing) animate(T);
      };
    };
    // How fast what each animation moves changes, a second of the time handed in (the quantities
    // of `motion` in layer-animations.js), for the model export to key each node by its own.
    // An animation that says nothing of its motion but its turning is taken to turn alone.
    root.userData.onAnimate.motions = () => {
      const scale = Math.abs(timeScale());
      const list = [];
      for (const animate of this.animations) {
        if (!Array.isArray(animate.moves) || animate.moves.length === 0) continue;
        const turning = animate.turning?.();
        const own = animate.motion?.() ?? { turn: turning?.rate ?? 0, bend: 0, wave: 0, size: 0, orbit: 0, jumps: false, varies: turning?.varies === true };
        const orbit = (own.orbit ?? 0) * scale;
        list.push({ objects: animate.moves, turn: own.turn * scale, bend: own.bend * scale * scale, wave: own.wave * scale, size: own.size, orbit, jumps: own.jumps, varies: own.varies });
      }
      return list;
    };
    // What the animations can move, or null where one of them does not say.
    root.userData.onAnimate.movingObjects = () => {
      const objects = [];
      for (const animate of this.animations) {
        if (!Array.isArray(animate.moves)) return null;
        for (const object of animate.moves) objects.push(object);
      }
      return objects;
    };
    // How fast the animations turn, for the model export's keys: the largest rate of a rotation
    // or orbit, in radians a second of the time handed in, and whether some rate changes with
    // time (a speed curve), which makes a turn depend on how often onAnimate is called.
    // A rate past the largest number bounds nothing: it is left out rather than hide the others.
    root.userData.onAnimate.turning = () => {
      const scale = Math.abs(timeScale());
      let rate = 0;
      let varies = false;
      for (const animate of this.animations) {
        const turning = animate.turning?.();
        const own = turning ? turning.rate * scale : NaN;
        if (!Number.isFinite(own)) continue;
        rate = Math.max(rate, own);
        varies = varies || turning.varies;
      }
      return { rate, varies };
    };
    // The model export emulates the entrances on this same time; not enumerable, so copies of
    // the user data and glTF extras leave it out.
    Object.defineProperty(root.userData, 'timeScale', { get: timeScale, enumerable: false });
    root.add(createDropTarget());
    root.rotation.x = -Math.PI / 2;
    return root;
  }

  // `depth`: the layer's level in the tree, 1 for a top-level layer.
  _buildLayerObjects(layer, parentTheme, maskContext, depth = 1) {
    if (!isRecord(layer) || layer.visible === false) return [];
    const tooDeep = depthRefusal(depth);
    if (tooDeep) {
      this._reportSkipped(layer, tooDeep);
      return [];
    }
    const repeat = recordOrNull(layer.repeat);
    const repeated = repeat !== null && Number.isFinite(repeat.count) && repeat.count > 1;
    const copies = repeated ? repeat.count : 1;
    const refusal = repeated ? repeatRefusal(this._budget, layer, copies, depth) : null;
    if (refusal) {
      this._reportSkipped(layer, refusal);
      return [];
    }
    const theme = this._resolveLayerTheme(layer, parentTheme);
    const key = `${layer.type}_${layer.style}`;
    const isMask = key === 'Effect_MaskCircle';
    const isCircle = key === 'Group_Container';
    const masked = !isMask && layer.maskEnabled === true && maskContext.activeMaskRef > 0;
    const animation = recordOrNull(layer.animation);
    const children = Array.isArray(layer.children) ? layer.children : [];
    const entrance = isCircle ? recordOrNull(layer.containerAnimation) : null;
    const background = isCircle ? recordOrNull(layer.circleBackground) : null;
    const objects = [];
    // Where this layer began, to take back the first copy's registrations and draw order numbers
    // when the copies turn out too costly.
    const start = {
      used: usage(this._budget),
      animations: this.animations.length,
      masks: maskContext.maskRenderOrder,
      contents: maskContext.contentRenderOrder,
    };

    for (let i = 0; i < copies; i += 1) {
      if (i === 1) {
        const tooCostly = copiesRefusal(this._budget, start.used, Math.ceil(copies) - 1);
        if (tooCostly) {
          this.animations.length = start.animations;
          maskContext.maskRenderOrder = start.masks;
          maskContext.contentRenderOrder = start.contents;
          this._reportSkipped(layer, tooCostly);
          return [];
        }
      }
      const object = this._createLayerObject(layer, theme);
      if (!object) continue;
      this._applyTransform(object, layer.transform);
      if (repeated) this._applyRepeatTransform(object, repeat, i, copies);
      object.userData.layerId = layer.id;
      if (isCircle) placeCircle(object, layer, theme);
      if (animation) this._registerAnimation(object, animation, theme.speed);

      // Kept flat: a chain of nested circles as deep as a file can hold recurses through here.
      if (repeated) this._repeatsAbove += 1;
      for (const child of children) {
        for (const childObject of this._buildLayerObjects(child, theme, maskContext, depth + 1)) {
          childObject._isLayerRoot = true;
          object.add(childObject);
        }
      }
      if (repeated) this._repeatsAbove -= 1;
      if (entrance && entrance.type !== undefined && entrance.type !== null && entrance.type !== 'none') {
        this._registerContainerAnimation(object, entrance);
      }

      this._applyDrawOrder(object, layer, isMask ? 'mask' : isCircle ? 'circle' : 'content', masked, maskContext);
      this._applyThemeOpacity(object, theme.opacity);

      if (key === 'Effect_LightPillar') this._registerLightPillarAnimation(object, theme.speed);
      if (key === 'Effect_RisingOrbs') {
        this._registerRisingOrbsAnimation(object, recordOrEmpty(layer.params), theme.speed);
      }
      if (animation) {
        if (animation.flickerEnabled === true) this._registerFlickerAnimation(object, animation, theme.speed);
        if (animation.expandFadeEnabled === true) this._registerExpandFadeAnimation(object, animation, theme.speed);
      }
      if (background && background.enabled === true) {
        const radius = this._computeMaxChildRadius(layer.children, depth + 1) + 0.05;
        object.add(this._createCircleBackgroundMesh(background, radius));
      }
      objects.push(object);
    }
    return objects;
  }

  // Children took their numbers first; a circle counts every mask inside and before it.
  _applyDrawOrder(object, layer, kind, masked, maskContext) {
    let order;
    if (kind === 'mask') {
      const fill = recordOrEmpty(layer.params).fill === true;
      this._applyStencilWriteForMask(object, maskContext.activeMaskRef, fill);
      order = 10 * maskContext.maskRenderOrder;
      maskContext.maskRenderOrder += 1;
    } else if (kind === 'circle') {
      order = Math.max(0, 10 * maskContext.maskRenderOrder - 1);
      maskContext.contentRenderOrder += 1;
    } else {
      const mode = layer.maskMode === 'include' ? 'include' : 'exclude';
      if (masked) this._applyStencilTestForMask(object, maskContext.activeMaskRef, mode);
      order = 10001 + 10 * maskContext.contentRenderOrder;
      maskContext.contentRenderOrder += 1;
    }
    setOwnRenderOrder(object, order);
  }

  _containsMaskLayer(layers) {
    return containsMaskLayer(layers);
  }

  _applyTransform(object, transform) {
    applyTransform(object, transform);
  }

  _applyRepeatTransform(object, repeat, index, count) {
    applyRepeatTransform(object, repeat, index, count);
  }

  _createLayerObject(layer, theme) {
    const key = `${layer.type}_${layer.style}`;
    const builder = Object.hasOwn(COMPONENT_FACTORIES, key) ? COMPONENT_FACTORIES[key] : undefined;
    if (typeof builder !== 'function') {
      console.warn(`[ArcanixAssembler] Unknown component type: ${key}`);
      return null;
    }
    const colour = resolveLayerColour(layer, theme);
    try {
      const params = recordOrEmpty(layer.params);
      refuseWhenSpent(this._budget);
      refuseBeyondLeast(this._budget, leastOutput(key, params));
      // A record placed twice in a tree could sit under two themes: its copies share only
      // under the theme they were built with.
      const look = `${colour.r} ${colour.g} ${colour.b} ${theme.opacity}`;
      const kept = this._kept.get(layer);
      if (kept && kept.look === look) {
        const copy = shareParts(kept.object);
        chargeParts(this._budget, copy);
        return copy;
      }
      const object = this._invokeFactory(builder, key, params, colour);
      if (!object || !object.isObject3D) return null;
      chargeParts(this._budget, object);
      // Built more than once: repeated itself, or inside a repeated layer.
      const again = this._repeatsAbove > 0 || copyCount(layer) > 1;
      if (again && !UNSHARED_KEYS.has(key)) this._kept.set(layer, { look, object: keepParts(object) });
      return object;
    } catch (error) {
      this._reportSkipped(layer, error);
      return null;
    }
  }

  _invokeFactory(builder, key, params, colour) {
    return builder(...factoryArguments(key, params, colour));
  }

  _applyStencilWriteForMask(object, ref, fill) {
    applyStencilWriteForMask(object, ref, fill);
  }

  _applyStencilTestForMask(object, ref, mode) {
    applyStencilTestForMask(object, ref, mode);
  }

  _resolveLayerTheme(layer, parentTheme) {
    return resolveLayerTheme(layer, parentTheme);
  }

  _applyThemeOpacity(object, opacity) {
    applyThemeOpacity(object, opacity, this._themed);
  }

  _computeMaxChildRadius(layers, depth) {
    return computeMaxChildRadius(layers, depth);
  }

  _createCircleBackgroundMesh(background, radius) {
    return createCircleBackgroundMesh(background, radius);
  }

  _baseOpacityOf(material) {
    return this._preFadeOpacity.has(material) ? this._preFadeOpacity.get(material) : material.opacity;
  }

  // Each animation carries the objects whose position, rotation or scale it writes: the model
  // export samples only those.
  _animate(animate, moves) {
    animate.moves = moves;
    this.animations.push(animate);
  }

  _registerAnimation(object, animation, speed = 1) {
    this._animate(makeMotionAnimation(object, animation, speed), [object]);
  }

  _registerLightPillarAnimation(object, speed = 1) {
    this._animate(makeLightPillarAnimation(object, speed, (m) => this._baseOpacityOf(m)), []);
  }

  _registerRisingOrbsAnimation(object, params = {}, speed = 1) {
    this._animate(makeRisingOrbsAnimation(object, params, speed), [...object.children]);
  }

  _registerFlickerAnimation(object, animation, speed = 1) {
    this._animate(makeFlickerAnimation(object, animation, speed, (m) => this._baseOpacityOf(m)), []);
  }

  _registerExpandFadeAnimation(object, animation, speed = 1) {
    this._animate(makeExpandFadeAnimation(object, animation, speed, (m) => this._baseOpacityOf(m)), [object]);
  }

  _resolveSpeedScale(animation, scaledTime) {
    return resolveSpeedScale(animation, scaledTime);
  }

  _registerContainerAnimation(object, containerAnimation) {
    const type = containerAnimation.type;
    if (type === 'fadeIn') this._registerFadeInAnimation(object, containerAnimation);
    else if (type === 'drawOn') this._registerDrawOnAnimation(object, containerAnimation);
    else if (type === 'orbit') this._animate(makeOrbit(object, containerAnimation), [object]);
    else if (type === 'deploy') this._animate(makeDeploy(object, containerAnimation), [object]);
    else if (MOVING_ENTRANCES.includes(type)) this._animate(makeMove(object, type, containerAnimation), [object]);
  }

  _registerFadeInAnimation(object, containerAnimation) {
    const remember = (material, base) => {
      if (!this._preFadeOpacity.has(material)) this._preFadeOpacity.set(material, base);
    };
    this._animate(makeFadeIn(object, containerAnimation, (m) => this._baseOpacityOf(m), remember), []);
  }

  _registerDrawOnAnimation(object, containerAnimation) {
    this._animate(makeDrawOn(object, containerAnimation), []);
  }

  _applyEasing(progress, easing) {
    return applyEasing(progress, easing);
  }
}
