// The folder of one layer record and, recursively, of its children. Rebuilt from the
// document at every refresh; open or closed survives through the open-state map.
import { createDefaultAnimation, getArcanixDisplayName, isArcanixLayer } from '../model/index.js';
import { applyFolderOpenState } from './folder-state.js';
import { layerFolderContext, paramPanel, rebuildAndRefresh, rebuildOnly } from './param-dependencies.js';
import {
  buildAnimationControls,
  buildGenericParams,
  buildMaskControls,
  buildRepeatControls,
  buildTransformControls,
} from './param-controls.js';
import {
  buildEffectParams,
  buildEffectStyleSelector,
  buildRingParams,
  buildRingStyleSelector,
  buildRuneParams,
  buildRuneStyleSelector,
  buildShapeParams,
  buildShapeStyleSelector,
} from './style-panels.js';
import { buildCircleFolder, fillCircleFields, newLayerOfKind } from './circle-folder.js';
import { addLayerKindOptions, getColorRoleOptions } from './folder-options.js';
import { addButton, addCheckbox, addColor, addOptions, editsRecord, isNonEmptyText, isRecord, ownEntry } from './gui-values.js';

const STYLE_SELECTORS = {
  Ring: buildRingStyleSelector,
  Shape: buildShapeStyleSelector,
  Rune: buildRuneStyleSelector,
  Effect: buildEffectStyleSelector,
};

const PARAM_PANELS = {
  Ring: buildRingParams,
  Shape: buildShapeParams,
  Rune: buildRuneParams,
  Effect: buildEffectParams,
};

// Levels of layer folders in one build, the given layer's own being the first. Each level
// nests two folders and some thirty controls; a file may nest thousands of levels. Past
// this, the children folder says that more lie below; selecting a deeper layer in the
// list shows its own folder with the levels below it.
export const LAYER_FOLDER_MAX_LEVELS = 8;

export function layerFolderTitle(layer) {
  if (isArcanixLayer(layer)) return `Arcanix: ${getArcanixDisplayName(layer)}`;
  return `${layer.type}: ${layer.id}`;
}

function roleColor(layer) {
  return layer.role === 'sub' ? '#ff00ff' : '#00ffff';
}

// Written before the controls are bound, without a rebuild.
export function fillLayerFields(layer) {
  if (layer.role !== 'sub') layer.role = 'main';
  if (typeof layer.useCustomColor !== 'boolean') layer.useCustomColor = isNonEmptyText(layer.color);
  if (layer.useCustomColor && !isNonEmptyText(layer.color)) layer.color = roleColor(layer);
  if (typeof layer.maskEnabled !== 'boolean') layer.maskEnabled = false;
  if (layer.maskMode !== 'include' && layer.maskMode !== 'exclude') layer.maskMode = 'exclude';
  if (!isRecord(layer.animation)) layer.animation = createDefaultAnimation();
}

function hasChildren(layer) {
  return Array.isArray(layer.children) && layer.children.length > 0;
}

function childrenFolder(folder, key) {
  const { t, layerFolderOpenState } = paramPanel();
  const children = folder.addFolder(`${t('layers')} (children)`);
  applyFolderOpenState(children, layerFolderOpenState, `${key}/children`, false);
  return children;
}

function appendDepthNote(folder) {
  const note = globalThis.document.createElement('div');
  note.className = 'lp-depth-note';
  note.textContent = paramPanel().t('deeperLayersHidden');
  folder.$children.appendChild(note);
}

function buildChildFolders(childFolder, layer, key, level) {
  if (level >= LAYER_FOLDER_MAX_LEVELS) {
    appendDepthNote(childFolder);
    return;
  }
  for (const child of layer.children) {
    if (isRecord(child)) buildLayerFolder(child, childFolder, layer.children, `${key}/children`, level + 1);
  }
}

// `level`: the folder's level in this build, 1 for the folder the caller asks for.
export function buildLayerFolder(layer, parentFolder, holdingArray, prefix, level = 1) {
  const { t, layerFolderOpenState } = paramPanel();
  const key = `${prefix}/${layer.id}`;
  const folder = parentFolder.addFolder(layerFolderTitle(layer));
  applyFolderOpenState(folder, layerFolderOpenState, key, false);

  if (typeof layer.visible !== 'boolean') layer.visible = true;
  addCheckbox(folder, layer, 'visible', t('visible')).onChange(rebuildOnly);

  if (isArcanixLayer(layer)) {
    fillCircleFields(layer);
    buildCircleFolder(folder, layer, holdingArray, key);
    if (hasChildren(layer)) buildChildFolders(childrenFolder(folder, key), layer, key, level);
    return;
  }
  buildDrawableFolder(folder, layer, holdingArray, key, level);
}

function buildDrawableFolder(folder, layer, holdingArray, key, level) {
  const { t, layerFolderOpenState } = paramPanel();
  fillLayerFields(layer);

  addOptions(folder, layer, 'role', getColorRoleOptions(), t('layerColorRole'), rebuildOnly);
  addCheckbox(folder, layer, 'useCustomColor', t('layerCustomColor')).onChange((on) => {
    if (on) {
      if (!isNonEmptyText(layer.color)) layer.color = roleColor(layer);
    } else {
      delete layer.color;
    }
    rebuildAndRefresh();
  });
  if (layer.useCustomColor) addColor(folder, layer, 'color', t('layerColor'))?.onChange(rebuildOnly);

  ownEntry(STYLE_SELECTORS, layer.type)?.(folder, layer);

  const isMaskEffect = layer.type === 'Effect' && layer.style === 'MaskCircle';
  if (!isMaskEffect) buildMaskControls(folder, layer);

  if (isRecord(layer.params)) {
    const paramsFolder = folder.addFolder(t('params'));
    applyFolderOpenState(paramsFolder, layerFolderOpenState, `${key}/params`, false);
    (ownEntry(PARAM_PANELS, layer.type) ?? buildGenericParams)(paramsFolder, layer);
  }

  buildTransformControls(folder, layer, key);
  if (layer.type !== 'Group') buildRepeatControls(folder, layer, key);

  const animationFolder = folder.addFolder(t('animation'));
  applyFolderOpenState(animationFolder, layerFolderOpenState, `${key}/animation`, false);
  buildAnimationControls(animationFolder, layer.animation);

  addButton(
    folder,
    t('deleteLayer'),
    () => {
      // The record itself: its holding array may hold others with the same id.
      layerFolderContext().removeLayerFromArray(holdingArray, layer);
      rebuildAndRefresh();
    },
    layer,
  );

  const canAdd = layer.type === 'Shape' || layer.type === 'Ring';
  if (!canAdd && !hasChildren(layer)) return;
  const children = childrenFolder(folder, key);
  if (canAdd) {
    const choice = { type: 'Effect' };
    editsRecord(addOptions(children, choice, 'type', addLayerKindOptions(false), t('addLayerType')), layer);
    addButton(
      children,
      t('addLayer'),
      () => {
        if (!Array.isArray(layer.children)) layer.children = [];
        layer.children.push(newLayerOfKind(choice.type));
        rebuildAndRefresh();
      },
      layer,
    );
  }
  if (hasChildren(layer)) buildChildFolders(children, layer, key, level);
}
