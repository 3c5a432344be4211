// The record through which the project actions reach the application, handed over once at
// start-up and read at every call:
//   state               the application state (`config`, `language`, `_activeLibraryId`)
//   t                   the text lookup
//   rebuild             re-assembles the scene, writes the autosave, records an undo step
//   updateLayersGUI     redraws the layer list and the parameter folder
//   saveFile            writes a file through the file bridge
//   openTextFile        reads a chosen file through the file bridge
//   saveToLibrary       stores the current document in the library (absent without a library)
//   renderLibraryPanel  redraws the library list (absent without a library)
//   updateWindowTitle   sets the window title (absent without a library)
let projectDependencies = null;

export function setProjectFileDependencies(record) {
  projectDependencies = record;
}

export function requireProjectDependencies() {
  if (!projectDependencies) throw new Error('project file dependencies are not set');
  return projectDependencies;
}
