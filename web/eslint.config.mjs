// The page's scripts against the oldest browsers the README names (package.json's
// browserslist): an API they lack is an error, and so is syntax newer than ES2021, the last
// edition Safari 15 has whole. Read beside the installed packages, wherever the script is.
import {readFileSync} from 'node:fs';
import compat from 'eslint-plugin-compat';

const {browserslist} = JSON.parse(readFileSync(new URL('package.json', import.meta.url)));

export default [
  {
    files: ['**/*.js'],
    languageOptions: {ecmaVersion: 2021, sourceType: 'script'},
    plugins: {compat},
    settings: {browsers: browserslist},
    rules: {'compat/compat': 'error'},
  },
];
