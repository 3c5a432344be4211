// How many objects a built scene graph holds, and how many vertices its drawn geometries have.
export function census(root) {
  let objects = 0;
  let vertices = 0;
  root.traverse((node) => {
    objects += 1;
    if (node.isMesh || node.isLine || node.isPoints) vertices += node.geometry.getAttribute('position')?.count ?? 0;
  });
  return { objects, vertices };
}
