// A navigation slot whose screen comes later.

import { h } from '../ui/dom.js';

export function placeholder(title, text) {
  return {
    title,
    mount(root) {
      root.append(h('div', { class: 'card' }, h('p', {}, text)));
      return {};
    },
  };
}
