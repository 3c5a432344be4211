// Colour themes in the order of the theme selector; "custom" changes nothing.
// No prototype: a key such as "constructor" names no theme.
export const COLOR_THEMES = Object.freeze(
  Object.assign(Object.create(null), {
    custom: null,
    fire: Object.freeze({ baseColor: '#ff4400', subColor: '#ffcc00' }),
    ice: Object.freeze({ baseColor: '#00ccff', subColor: '#eeffff' }),
    dark: Object.freeze({ baseColor: '#9933ff', subColor: '#330066' }),
    holy: Object.freeze({ baseColor: '#ffffcc', subColor: '#ffdd66' }),
    poison: Object.freeze({ baseColor: '#44ff00', subColor: '#88ff44' }),
    gold: Object.freeze({ baseColor: '#ffd700', subColor: '#ffaa00' }),
    blood: Object.freeze({ baseColor: '#cc0000', subColor: '#660022' }),
    forest: Object.freeze({ baseColor: '#228833', subColor: '#66cc44' }),
    storm: Object.freeze({ baseColor: '#6688ff', subColor: '#aaccff' }),
    cosmic: Object.freeze({ baseColor: '#cc44ff', subColor: '#4400aa' }),
  }),
);
