// Guards for binding document values to lil-gui controls. lil-gui answers a value it cannot
// bind (null, an object, a missing field) with a console error and no controller, so such
// fields are left without a control instead.
import { duringListChange } from './list-change.js';

export function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function isNonEmptyText(value) {
  return typeof value === 'string' && value !== '';
}

// A table entry named by a document value: own entries only, so "constructor" or
// "__proto__" as a type finds nothing rather than what every object inherits.
export function ownEntry(table, key) {
  return typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : undefined;
}

// What the assembler counts as a number of copies or a size: finite numbers only.
export function isFiniteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

// A slider with bounds; the step is left to lil-gui when not given.
export function addSlider(folder, record, field, min, max, step, label) {
  if (!isRecord(record) || typeof record[field] !== 'number') return null;
  const control =
    step === undefined ? folder.add(record, field, min, max) : folder.add(record, field, min, max, step);
  if (label !== undefined) control.name(label);
  return control;
}

export function addCheckbox(folder, record, field, label) {
  if (!isRecord(record) || typeof record[field] !== 'boolean') return null;
  const control = folder.add(record, field);
  if (label !== undefined) control.name(label);
  return control;
}

// An option list; `onChange` (value) runs in the change event, where a panel refresh it asks for
// waits until the list's popup is done.
export function addOptions(folder, record, field, options, label, onChange) {
  if (!isRecord(record)) return null;
  const control = folder.add(record, field, options);
  if (label !== undefined) control.name(label);
  if (onChange) control.onChange((value) => duringListChange(() => onChange(value), control));
  return control;
}

export function addColor(folder, record, field, label) {
  if (!isRecord(record) || !isNonEmptyText(record[field])) return null;
  const control = folder.addColor(record, field);
  if (label !== undefined) control.name(label);
  return control;
}

// A control bound to a record of its own (a button's action, a switch's or a choice's local
// record) edits another: the document record it was built for.
const editedRecords = new WeakMap();

export function editsRecord(control, record) {
  if (control) editedRecords.set(control, record);
  return control;
}

// The document record a control edits.
export function recordOf(control) {
  return editedRecords.has(control) ? editedRecords.get(control) : control.object;
}

// `record`: the document record the action edits.
export function addButton(folder, label, action, record) {
  return editsRecord(folder.add({ run: action }, 'run').name(label), record);
}
