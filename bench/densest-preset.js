// The built-in preset that assembles into the most objects: the heaviest a user starts from.
import { ArcanixAssembler } from '../web/assembler/index.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../web/model/index.js';
import { disposeObjectTree } from '../web/viewer/dispose.js';
import { census } from '../test/support/census.js';

export function densestPreset() {
  let densest = null;
  for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
    const config = normalizeConfigArcanixs(structuredClone(preset));
    const probe = new ArcanixAssembler().assemble(config);
    const { objects } = census(probe);
    disposeObjectTree(probe);
    if (!densest || objects > densest.objects) densest = { key, config, objects };
  }
  return densest;
}
