#!/usr/bin/env python3
"""Validates JSON documents against a JSON Schema (draft 2020-12) with
python3-jsonschema: each argument after the schema is valid:PATH (the
document must validate) or invalid:PATH (it must not). Prints every
mismatch with the schema's reasons; exit status 1 when there is one.

usage: validate_json_schema.py SCHEMA valid:DOC... invalid:DOC..."""
import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0
    for arg in sys.argv[2:]:
        want, _, path = arg.partition(":")
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        errors = sorted(validator.iter_errors(doc), key=lambda e: list(e.absolute_path))
        if want == "valid" and errors:
            failures += 1
            for e in errors[:10]:
                where = "/".join(str(p) for p in e.absolute_path) or "(top)"
                print(f"{path}: {where}: {e.message}")
        elif want == "invalid" and not errors:
            failures += 1
            print(f"{path}: validates, but should not")
    sys.exit(1 if failures else 0)


main()
