// The page's scripts against the oldest browsers the README names (package.json's
// browserslist): an API they lack is an error, and so is syntax newer than ES2021, the last
// edition Safari 15 has whole.
import compat from 'eslint-plugin-compat';

export default [
  {ignores: ['node_modules/**', 'eslint.config.mjs']},
  {
    files: ['**/*.js'],
    languageOptions: {ecmaVersion: 2021, sourceType: 'script'},
    plugins: {compat},
    rules: {'compat/compat': 'error'},
  },
];
