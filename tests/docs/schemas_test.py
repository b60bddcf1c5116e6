#!/usr/bin/python3
"""The JSON Schemas in docs/ against the program's own reading of the documents.

Runs the case generator (schema_cases), which prints documents with the decoder's verdict on
each, and checks that the schema agrees with every verdict: what the program accepts, the
schema accepts; what it rejects, the schema rejects. A body that is not strict JSON (what
Qt's parser takes: UTF-8, no NaN or Infinity, no number past a double) is for the JSON
parser to refuse, before any schema. Also checks the schemas themselves and that the
examples in docs/protocol.md are valid.

    schemas_test.py --cases PATH-TO-schema_cases --docs DOCS-DIR
"""

import argparse
import base64
import json
import math
import re
import subprocess
import sys
from pathlib import Path

from jsonschema import Draft202012Validator


class NotJson(Exception):
    pass


def strict_json(data: bytes):
    def refuse_constant(name):
        raise NotJson(name)

    def finite(text):
        value = float(text)
        if math.isinf(value):
            raise NotJson(text)
        return value

    try:
        return json.loads(data.decode("utf-8"), parse_constant=refuse_constant,
                          parse_float=finite)
    except (UnicodeDecodeError, json.JSONDecodeError) as e:
        raise NotJson(str(e)) from e


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cases", required=True)
    parser.add_argument("--docs", required=True)
    args = parser.parse_args()
    docs = Path(args.docs)

    briefing = json.loads((docs / "briefing.schema.json").read_text())
    action = json.loads((docs / "action.schema.json").read_text())
    for schema in (briefing, action):
        Draft202012Validator.check_schema(schema)
    validators = {
        "briefing": Draft202012Validator(briefing),
        "request": Draft202012Validator(action),
        "result": Draft202012Validator(action["$defs"]["result"]),
        "error": Draft202012Validator(action["$defs"]["error"]),
    }

    out = subprocess.run([args.cases], check=True, capture_output=True).stdout
    cases = [json.loads(line) for line in out.splitlines()]
    failures = []
    counts = {name: 0 for name in validators}
    for case in cases:
        counts[case["schema"]] += 1
        body = base64.b64decode(case["body"])
        try:
            document = strict_json(body)
        except NotJson:
            verdict, why = False, "not JSON"
        else:
            errors = list(validators[case["schema"]].iter_errors(document))
            verdict = not errors
            why = errors[0].message if errors else "valid"
        if verdict != case["accepted"]:
            program = "accepts" if case["accepted"] else "rejects"
            failures.append(f'{case["schema"]}: {case["name"]}: the program {program} it, '
                            f'the schema says: {why}')

    # The examples in the protocol document, each after a marker comment naming its schema.
    examples = re.findall(r"<!-- example: (\w+) -->\s*```json\n(.*?)```",
                          (docs / "protocol.md").read_text(), re.S)
    if not examples:
        failures.append("protocol.md: no marked examples found")
    for schema, text in examples:
        for error in validators[schema].iter_errors(json.loads(text)):
            failures.append(f"protocol.md: the {schema} example: {error.message}")

    shown = ", ".join(f"{n} {name}" for name, n in counts.items())
    print(f"{len(cases)} documents ({shown}), {len(examples)} examples in protocol.md")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(cases) + len(examples) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
