// Entrances run on the viewer's animation time: the seconds handed to onAnimate times the
// document's speed. The emulations compare that same time with an entrance's delay and duration.

export function timeScaleOf(root) {
  const scale = root?.userData?.timeScale;
  return Number.isFinite(scale) && scale !== 0 ? scale : 1;
}

export function entranceTiming(record, fallbackDuration) {
  const delay = Number.isFinite(record.containerAnimDelay) ? record.containerAnimDelay : 0;
  const duration =
    Number.isFinite(record.containerAnimDuration) && record.containerAnimDuration > 0
      ? record.containerAnimDuration
      : fallbackDuration;
  return { delay, duration };
}

// The clip second at which the animation time reaches `time`; a clip whose time runs backwards
// (a negative speed) never reaches a later time.
export function secondsAt(time, scale) {
  return scale > 0 ? time / scale : Infinity;
}
