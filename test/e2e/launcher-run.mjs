// Runs the test-only launcher under Xvfb for the end-to-end cases, and the page-side snippets
// their scripts share.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { writeFileSync, readFileSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import assert from 'node:assert/strict';

// Generous: a loaded machine renders the page in software several times slower.
const LAUNCH_TIMEOUT = 240000;

// Arguments of xvfb-run. Its -a can pick the same display as a parallel run; a random start
// makes that rare.
// `serverArgs` go to the display server after its screen.
export function xvfbArgs(serverArgs = '') {
  return ['-a', '-n', String(100 + Math.floor(Math.random() * 20000)), '-s', `-screen 0 1280x1024x24 ${serverArgs}`.trim()];
}

// The user folders of one case, so that runs share nothing with the machine or other cases.
export function userEnv(home, { display = true } = {}) {
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    NO_AT_BRIDGE: '1',
  };
  if (!display) {
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
  }
  return env;
}

// Runs the launcher once; answers its exit code, its JSON lines and its error output.
// `stackKiB` is the stack limit the program starts with (threads take it as their default size);
// `serverArgs` go to the display server.
export function runShell(
  launcher,
  home,
  {
    script,
    dialogs,
    close = true,
    failContext = false,
    displayless = false,
    stackKiB = 8192,
    wrapper = [],
    timeout = LAUNCH_TIMEOUT,
    firstPicture,
    env = {},
    serverArgs = '',
  } = {},
) {
  const args = [];
  if (script !== undefined) {
    writeFileSync(join(home, 'script.js'), script);
    args.push('--script', join(home, 'script.js'));
  }
  if (dialogs !== undefined) {
    // An answer may be a Buffer: file names need not be UTF-8.
    const lines = dialogs.flatMap((line, i) => [...(i ? [Buffer.from('\n')] : []), Buffer.from(line)]);
    writeFileSync(join(home, 'dialogs.txt'), Buffer.concat(lines));
    args.push('--dialogs', join(home, 'dialogs.txt'));
  }
  if (close) args.push('--close');
  if (failContext) args.push('--fail-context');
  if (firstPicture) args.push('--first-picture', firstPicture);
  let run;
  for (let attempt = 0; attempt < 3; attempt += 1) {
    run = displayless
      ? spawnSync(launcher, args, { encoding: 'utf8', timeout, env: { ...userEnv(home, { display: false }), ...env } })
      : spawnSync('sh', ['-c', `ulimit -s ${stackKiB} && exec "$@"`, 'sh', 'xvfb-run', ...xvfbArgs(serverArgs), ...wrapper, launcher, ...args], {
          encoding: 'utf8',
          timeout,
          env: { ...userEnv(home), ...env },
        });
    // A display server that failed to start is tried again.
    if (!run.stderr.includes('Xvfb failed to start')) break;
  }
  const lines = jsonLines(run.stdout);
  const result = lines.find((line) => 'result' in line || 'scriptError' in line);
  return {
    status: run.status,
    stderr: run.stderr,
    result: result?.result,
    scriptError: result?.scriptError,
    window: lines.find((line) => 'window' in line)?.window,
    startupThread: lines.find((line) => 'startupThread' in line)?.startupThread,
    memory: lines.find((line) => 'memory' in line)?.memory,
    firstPicture: lines.find((line) => 'firstPicture' in line)?.firstPicture,
    dialogs: lines.filter((line) => 'dialog' in line),
  };
}

function jsonLines(text) {
  return text
    .split('\n')
    .filter((line) => line.startsWith('{'))
    .map((line) => JSON.parse(line));
}

// Starts the launcher under Xvfb without waiting for it, for cases that act while it runs (start
// a second copy, kill its web process). `files` are written to `home` and given as the options
// named by their keys (script, dialogs, after-reload), under `name` so that runs of one case keep
// their own. Answers the child, a function that answers the JSON lines written so far, a
// promise of its exit code and error output, and `stop` to kill it (a failed case must not
// leave it running).
export function startShell(launcher, home, { name = 'run', files = {}, close = true, env = {} } = {}) {
  const args = [];
  for (const [option, text] of Object.entries(files)) {
    const path = join(home, `${name}-${option}.txt`);
    writeFileSync(path, text);
    args.push(`--${option}`, path);
  }
  if (close) args.push('--close');
  // A group of its own, so that stopping it stops the display server and the program too.
  const child = spawn('xvfb-run', [...xvfbArgs(), launcher, ...args], {
    env: { ...userEnv(home), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => {
    stdout += chunk;
  });
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  let ended = false;
  const stop = () => {
    if (ended) return;
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  };
  const timer = setTimeout(stop, LAUNCH_TIMEOUT * 2);
  const exited = new Promise((done) =>
    child.on('exit', (status) => {
      ended = true;
      clearTimeout(timer);
      done({ status, stderr });
    }),
  );
  // Only whole lines: the last one may still be being written.
  const lines = () => jsonLines(stdout.slice(0, stdout.lastIndexOf('\n') + 1));
  return { child, lines, exited, stop };
}

// Waits until `found()` answers something truthy (every 100 ms, at most `ms`), and answers it.
export async function waitFor(found, ms = LAUNCH_TIMEOUT) {
  for (const end = Date.now() + ms; Date.now() < end; ) {
    const value = found();
    if (value) return value;
    await new Promise((done) => setTimeout(done, 100));
  }
  return found();
}

// A run whose page script went through and whose program exited normally.
export function checked(run) {
  assert.equal(run.scriptError, undefined, `page script failed: ${run.scriptError}`);
  assert.equal(run.status, 0, `exit code ${run.status}: ${run.stderr}`);
  return run;
}

// Page-side helper: a command's answer or its rejection, as a record.
export const settle = `
  const settle = (cmd, args) => window.__lumivexBridge.invoke(cmd, args).then(
    (ok) => ({ ok }), (error) => ({ error, type: typeof error }));
`;

// Page-side helper: waits until the editor has started and assembled its first figure.
export const startedEditor = `
  for (let i = 0; i < 300 && !window.__lumivex?.viewer?.currentCircle; i += 1) {
    await new Promise((done) => setTimeout(done, 100));
  }
`;

// The page's own file bridge and shell modules, loaded into the shell's page from blob addresses
// (the built page only carries them once the editor calls them).
export function pageModulesScript() {
  const source = (path) => JSON.stringify(readFileSync(resolve(import.meta.dirname, '../../web', path), 'utf8'));
  return `
    const load = (text, links = {}) => {
      for (const [from, to] of Object.entries(links)) text = text.replaceAll(from, to);
      return URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
    };
    const core = load(${source('platform/core.js')});
    const dialog = load(${source('platform/dialog.js')}, { "'./core.js'": "'" + core + "'" });
    const win = load(${source('platform/window.js')}, { "'./core.js'": "'" + core + "'" });
    const bridge = load(${source('export/file-bridge.js')}, {
      "'../platform/core.js'": "'" + core + "'",
      "'../platform/dialog.js'": "'" + dialog + "'",
    });
    // A module script, since code run by the launcher cannot import.
    const script = document.createElement('script');
    script.type = 'module';
    script.textContent = "import * as f from '" + bridge + "'; import * as w from '" + win + "';" +
      " window.e2eModules = { f, w }; dispatchEvent(new Event('e2e-modules'));";
    await new Promise((done) => {
      addEventListener('e2e-modules', done, { once: true });
      document.head.append(script);
    });
    const { f: fileBridge, w: windowModule } = window.e2eModules;
  `;
}


// Processes started by `root`, at any depth, as their command lines.
export function descendants(root) {
  const table = execFileSync('ps', ['-eo', 'pid=,ppid=,args='], { encoding: 'utf8' })
    .split('\n')
    .map((line) => line.trim().match(/^(\d+)\s+(\d+)\s+(.*)$/))
    .filter(Boolean)
    .map(([, pid, ppid, args]) => ({ pid: Number(pid), ppid: Number(ppid), args }));
  const found = [];
  const walk = (pid) => {
    for (const child of table.filter((p) => p.ppid === pid)) {
      found.push(child.args);
      walk(child.pid);
    }
  };
  walk(root);
  return found;
}


// Folder of the pictures the cases take of the real window: LUMIVEX_E2E_PICTURES, else
// "pictures" in the folder the tests run in.
export function picturesFolder() {
  const folder = resolve(process.env.LUMIVEX_E2E_PICTURES ?? 'pictures');
  mkdirSync(folder, { recursive: true });
  return folder;
}

// Page-side helpers around the launcher's window driver: `frames(n)` waits for n drawn frames,
// `picture(name)` saves the window as the screen shows it (after the page's latest frame),
// `press(points)` presses the real pointer at page coordinates, one [x, y] after another, and
// `moveTo(x, y)` moves it there without pressing.
export function windowDriver(caseName) {
  const prefix = join(picturesFolder(), caseName);
  return `
    const frames = (n) => new Promise((done) => {
      const step = () => (n-- <= 0 ? done() : requestAnimationFrame(step));
      requestAnimationFrame(step);
    });
    // The driver answers with a rejection whose text is "done" or what failed.
    const drive = (request) => window.webkit.messageHandlers.e2eWindow.postMessage(request).then(
      () => {}, (error) => { if (error?.message !== 'done') throw error; });
    const picture = async (name) => {
      await frames(3);
      const path = ${JSON.stringify(prefix)} + '-' + name + '.png';
      await drive({ picture: path });
      return path;
    };
    const press = (points) => drive({ click: points });
    const moveTo = (x, y) => drive({ move: [[Math.round(x), Math.round(y)]] });
    // The element a real press at (x, y) reaches, or null: pressed, then the header's title as a
    // mark, since a press the page never sees (a scroll bar's) leaves no event to wait for.
    const pressedAt = async (x, y) => {
      const mark = document.getElementById('hdr-title').getBoundingClientRect();
      const seen = [];
      const note = (event) => seen.push(event.target);
      addEventListener('pointerdown', note, true);
      await press([[Math.round(x), Math.round(y)], [Math.round(mark.left + 4), Math.round(mark.top + 4)]]);
      for (let i = 0; i < 100 && !seen.includes(document.getElementById('hdr-title')); i += 1) {
        await new Promise((done) => setTimeout(done, 50));
      }
      removeEventListener('pointerdown', note, true);
      return seen.length > 1 ? seen[0] : null;
    };
  `;
}
