// A small stand-in for the browser's DOM, enough for the page's screens to be mounted and drawn under node:
// elements with their attributes, classes, dataset, children and listeners, text nodes, and the lookups the
// screens use (compound selectors of a tag, an id, classes and attribute tests). It draws nothing; a test reads
// what a screen put in it (textOf, the controls' values) and that drawing did not throw.

class FakeNode {
  constructor() {
    this.parentNode = null;
    this.childNodes = [];
  }

  get firstChild() { return this.childNodes[0] ?? null; }

  get textContent() { return this.childNodes.map((c) => c.textContent).join(''); }

  set textContent(text) {
    for (const c of this.childNodes) c.parentNode = null;
    this.childNodes = [];
    if (text !== '' && text !== null && text !== undefined) this.appendChild(new FakeText(String(text)));
  }

  appendChild(child) {
    if (!(child instanceof FakeNode)) throw new TypeError('appendChild takes a node');
    if (child.parentNode) child.parentNode.removeChild(child);
    child.parentNode = this;
    this.childNodes.push(child);
    return child;
  }

  removeChild(child) {
    const index = this.childNodes.indexOf(child);
    if (index < 0) throw new Error('not a child');
    this.childNodes.splice(index, 1);
    child.parentNode = null;
    return child;
  }

  append(...children) {
    for (const child of children) this.appendChild(child instanceof FakeNode ? child : new FakeText(String(child)));
  }

  replaceChildren(...children) {
    this.textContent = '';
    this.append(...children);
  }

  remove() {
    if (this.parentNode) this.parentNode.removeChild(this);
  }

  after(...nodes) {
    const parent = this.parentNode;
    if (!parent) return;
    let index = parent.childNodes.indexOf(this) + 1;
    for (const node of nodes) {
      if (node.parentNode) node.parentNode.removeChild(node);
      node.parentNode = parent;
      parent.childNodes.splice(index, 0, node);
      index += 1;
    }
  }
}

class FakeText extends FakeNode {
  constructor(text) {
    super();
    this.data = text;
  }

  get textContent() { return this.data; }

  set textContent(text) { this.data = String(text); }
}

class FakeElement extends FakeNode {
  constructor(tag) {
    super();
    this.tagName = tag.toUpperCase();
    this.attributes = new Map();
    this.dataset = {};
    this.listeners = new Map();
    this.ownValue = '';
    this.checked = false;
    this.disabled = false;
    const classes = new Set();
    this.classList = {
      add: (...names) => names.forEach((n) => classes.add(n)),
      remove: (...names) => names.forEach((n) => classes.delete(n)),
      toggle: (name, on = !classes.has(name)) => { if (on) classes.add(name); else classes.delete(name); return on; },
      contains: (name) => classes.has(name),
      values: () => [...classes],
    };
  }

  get className() { return this.classList.values().join(' '); }

  set className(text) {
    for (const name of this.classList.values()) this.classList.remove(name);
    this.classList.add(...String(text).split(/\s+/).filter(Boolean));
  }

  get children() { return this.childNodes.filter((c) => c instanceof FakeElement); }

  get name() { return this.getAttribute('name') ?? ''; }

  get id() { return this.getAttribute('id') ?? ''; }

  // A select's value is its chosen option's, '' when none is; other controls keep what was set.
  get value() {
    if (this.tagName !== 'SELECT') return this.ownValue;
    const values = this.querySelectorAll('option').map((o) => o.value);
    return values.includes(this.ownValue) ? this.ownValue : '';
  }

  set value(v) { this.ownValue = String(v); }

  setAttribute(key, value) {
    if (key === 'disabled') this.disabled = true;
    this.attributes.set(key, String(value));
  }

  getAttribute(key) { return this.attributes.has(key) ? this.attributes.get(key) : null; }

  get title() { return this.getAttribute('title') ?? ''; }

  set title(text) { this.setAttribute('title', text); }

  addEventListener(type, listener) {
    if (!this.listeners.has(type)) this.listeners.set(type, []);
    this.listeners.get(type).push(listener);
  }

  // Runs the element's listeners of `type` as the browser would for a user's action on it.
  dispatch(type) {
    for (const listener of this.listeners.get(type) ?? []) listener({ type, target: this, preventDefault() {} });
  }

  closest(tag) {
    for (let node = this; node; node = node.parentNode) if (node instanceof FakeElement && node.matches(tag)) return node;
    return null;
  }

  // One compound selector: a tag, `#id`, `.class`es and `[attr="value"]` tests (data-* attributes from the
  // dataset), in any mix.
  matches(selector) {
    const text = selector.trim();
    const parts = text.match(/^[a-z0-9]+|#[\w-]+|\.[\w-]+|\[[a-z-]+="[^"]*"\]/gi) ?? [];
    if (parts.join('') !== text) throw new Error('the fake DOM cannot match ' + selector);
    return parts.every((part) => {
      if (part[0] === '#') return this.id === part.slice(1);
      if (part[0] === '.') return this.classList.contains(part.slice(1));
      if (part[0] !== '[') return this.tagName === part.toUpperCase();
      const [, key, value] = /^\[([a-z-]+)="([^"]*)"\]$/i.exec(part);
      const data = key.startsWith('data-') ? this.dataset[key.slice(5).replace(/-([a-z])/g, (_, c) => c.toUpperCase())] : undefined;
      return (data ?? this.getAttribute(key)) === value;
    });
  }

  // Selectors of compound selectors joined by spaces (descendants), several of them joined by commas.
  querySelectorAll(selector) {
    const chains = selector.split(',').map((one) => one.trim().split(/\s+/));
    const within = (el, chain) => {
      if (!el.matches(chain[chain.length - 1])) return false;
      let rest = chain.length - 2;
      for (let node = el.parentNode; node && node !== this && rest >= 0; node = node.parentNode) {
        if (node instanceof FakeElement && node.matches(chain[rest])) rest -= 1;
      }
      return rest < 0;
    };
    const found = [];
    const walk = (node) => {
      for (const child of node.children) {
        if (chains.some((chain) => within(child, chain))) found.push(child);
        walk(child);
      }
    };
    walk(this);
    return found;
  }

  querySelector(selector) {
    return this.querySelectorAll(selector)[0] ?? null;
  }

  getBoundingClientRect() { return { top: 0, bottom: 0, left: 0, right: 0, width: 0, height: 0 }; }

  focus() { fakeDocument.activeElement = this; }

  blur() { if (fakeDocument.activeElement === this) fakeDocument.activeElement = null; }

  select() {}
}

const fakeDocument = {
  activeElement: null,
  createElement: (tag) => new FakeElement(tag),
  createTextNode: (text) => new FakeText(text),
  body: new FakeElement('body'),
};

// Puts the stand-in in node's globals (what the page's modules reach for) and gives its document.
export function installFakeDom() {
  Object.assign(globalThis, {
    document: fakeDocument, Node: FakeNode, HTMLElement: FakeElement,
    CSS: { escape: (text) => String(text).replace(/["\\]/g, '\\$&') },
    window: { innerHeight: 800, scrollBy() {}, scrollTo() {} },
  });
  return fakeDocument;
}

// The text an element shows, its controls' values included, as a person would read the row.
export function textOf(node) {
  if (node instanceof FakeText) return node.data;
  if (node.tagName === 'INPUT') return node.value;
  if (node.tagName === 'SELECT') return node.querySelectorAll('option').find((o) => o.value === node.value)?.textContent ?? '';
  return node.childNodes.map(textOf).join('');
}
