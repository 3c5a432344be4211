// Native dialogs of the shell's dialog service.
import { invoke } from './core.js';

// Answers the chosen path, or null when the user cancels.
export function open(options = {}) {
  return invoke('plugin:dialog|open', { options });
}

// Answers the chosen path, or null when the user cancels.
export function save(options = {}) {
  return invoke('plugin:dialog|save', { options });
}

export function message(text, options = {}) {
  return invoke('plugin:dialog|message', { message: String(text), ...options });
}

// Both answer true when the user accepts.
export function ask(text, options = {}) {
  return invoke('plugin:dialog|ask', { message: String(text), ...options });
}

export function confirm(text, options = {}) {
  return invoke('plugin:dialog|confirm', { message: String(text), ...options });
}
