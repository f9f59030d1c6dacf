// Lint rules of the page's sources, tests and tools (flat config).
import js from '@eslint/js';

const browser = Object.fromEntries(['window', 'document', 'location', 'console', 'setTimeout', 'clearTimeout',
  'setInterval', 'clearInterval', 'Node', 'HTMLElement', 'Event', 'CSS', 'FileReader', 'TextEncoder',
  'TextDecoder', 'atob', 'btoa', 'DataTransfer', 'File', 'MessageChannel', 'Buffer', 'structuredClone', 'process', 'performance',
  'requestAnimationFrame'].map((name) => [name, 'readonly']));

export default [
  { ignores: ['node_modules/', 'build/'] },
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...browser, globalThis: 'writable' } },
    rules: {
      'no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      'no-implied-eval': 'error',
      'no-new-func': 'error',
      eqeqeq: ['error', 'always'],
    },
  },
];
