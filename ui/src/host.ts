// The page's only way to the native side. Every request is one message to the
// web view's script message handler "tavelmoor", whose promise carries the
// answer:
//   { op: "invoke", cmd, args }          → the command's JSON result, or a rejection
//                                          with an Error whose message is the error text
//   { op: "open", multiple, filters }    → null (cancelled) or the picked paths
//   { op: "save", defaultPath, filters } → null (cancelled) or the chosen path
//                                          (a path that is not valid UTF-8 comes
//                                          as a RefusedPath in both answers)
//   { op: "message", text }              → null at once; a non-modal message box shows
// Events travel the other way: the native side calls
// window.__TAVELMOOR__.emit(name, payload), installed below.

export interface FileFilter {
  name: string;
  extensions: string[];
}

// A picked path that the native side cannot hand to the page, as its name is
// not valid UTF-8: `path` is for the user to read (the other bytes shown as
// U+FFFD), never to open; `error` says why.
export interface RefusedPath {
  path: string;
  error: string;
}

export type PickedPath = string | RefusedPath;

type HostMessage =
  | { op: "invoke"; cmd: string; args: Record<string, unknown> }
  | { op: "open"; multiple: boolean; filters: FileFilter[] }
  | { op: "save"; defaultPath: string; filters: FileFilter[] }
  | { op: "message"; text: string };

type Handler = (payload: unknown) => void;

interface HostGlobal {
  emit?: (name: string, payload: unknown) => void;
  localFileBase?: string;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { tavelmoor?: { postMessage(message: unknown): Promise<unknown> } } };
    __TAVELMOOR__?: HostGlobal;
  }
}

const listeners = new Map<string, Set<Handler>>();

window.__TAVELMOOR__ = Object.assign(window.__TAVELMOOR__ ?? {}, {
  emit(name: string, payload: unknown) {
    const handlers = listeners.get(name);
    if (!handlers) return;
    // A copy, so a handler that stops listening does not disturb the loop;
    // one failing handler does not keep the event from the others.
    for (const handler of [...handlers]) {
      try {
        handler(payload);
      } catch (err) {
        console.error(`listener of ${name} failed`, err);
      }
    }
  },
});

function post(message: HostMessage): Promise<unknown> {
  const handler = window.webkit?.messageHandlers?.tavelmoor;
  if (!handler) return Promise.reject(new Error("no native host"));
  return handler.postMessage(message);
}

export function invoke<T>(cmd: string, args: Record<string, unknown>): Promise<T> {
  return post({ op: "invoke", cmd, args }) as Promise<T>;
}

export function listen<T>(name: string, handler: (payload: T) => void): Promise<() => void> {
  const h = handler as Handler;
  let handlers = listeners.get(name);
  if (!handlers) {
    handlers = new Set();
    listeners.set(name, handlers);
  }
  handlers.add(h);
  return Promise.resolve(() => unlisten(name, handler));
}

export function unlisten<T>(name: string, handler: (payload: T) => void): void {
  const handlers = listeners.get(name);
  if (!handlers) return;
  handlers.delete(handler as Handler);
  if (handlers.size === 0) listeners.delete(name);
}

export function openDialog(options: { multiple: boolean; filters: FileFilter[] }): Promise<PickedPath[] | string | null> {
  return post({ op: "open", multiple: options.multiple, filters: options.filters }) as Promise<
    PickedPath[] | string | null
  >;
}

export function saveDialog(options: { defaultPath: string; filters: FileFilter[] }): Promise<PickedPath | null> {
  return post({ op: "save", defaultPath: options.defaultPath, filters: options.filters }) as Promise<PickedPath | null>;
}

// Shows the text in a native message box and returns at once. Without the
// native host (a plain browser) the page's own alert stands in.
export function showMessage(text: string): void {
  if (!window.webkit?.messageHandlers?.tavelmoor) {
    window.alert(text);
    return;
  }
  post({ op: "message", text }).catch(() => undefined);
}

export function localFileUrl(path: string): string {
  const base = window.__TAVELMOOR__?.localFileBase ?? "file://";
  return base + path.split("/").map(encodeURIComponent).join("/");
}
