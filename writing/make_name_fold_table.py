#!/usr/bin/env python3
"""Writes writing/name_fold_table.inc from Python's Unicode data: for each
code point whose canonical caseless form differs from itself, that form
(NFD of the case folding of its NFD) as UTF-8; and the canonical combining
class of every combining mark, by which marks are put in order. Run from the
source tree's top: python3 writing/make_name_fold_table.py"""
import unicodedata


def utf8_literal(text):
    return '"' + ''.join('\\x%02x' % b for b in text.encode('utf-8')) + '"'


def main():
    folds, classes = [], []
    for cp in range(0x110000):
        if 0xD800 <= cp < 0xE000 or 0xAC00 <= cp <= 0xD7A3:
            continue  # surrogates; Hangul syllables are split by rule
        c = chr(cp)
        folded = unicodedata.normalize(
            'NFD', unicodedata.normalize('NFD', c).casefold())
        if folded != c:
            folds.append('{0x%X, %s},' % (cp, utf8_literal(folded)))
        if unicodedata.combining(c):
            classes.append('{0x%X, %d},' % (cp, unicodedata.combining(c)))
    with open('writing/name_fold_table.inc', 'w') as out:
        out.write('// Made by writing/make_name_fold_table.py from Unicode %s;'
                  ' do not edit.\n' % unicodedata.unidata_version)
        out.write('// clang-format off\n')
        out.write('constexpr FoldEntry kFolds[] = {\n')
        for line in folds:
            out.write(line + '\n')
        out.write('};\n')
        out.write('constexpr ClassEntry kCombiningClasses[] = {\n')
        for line in classes:
            out.write(line + '\n')
        out.write('};\n')
        out.write('// clang-format on\n')


main()
