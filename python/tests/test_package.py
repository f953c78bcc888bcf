"""The package as its users' tools read it: metadata a resolver needs,
type hints a checker reads, numpydoc pages with an example each, and
modules that never import each other in a circle."""

import ast
import inspect
import os
import sys
import typing
from importlib import metadata
from pathlib import Path

import numpy
import numpy.typing
import pandas
import pytest

import pdprofile
from pdprofile import _types

PACKAGE = Path(pdprofile.__file__).parent


def test_metadata_says_what_a_resolver_needs():
    info = metadata.metadata("pdprofile")
    assert info["Name"] == "pdprofile"
    assert info["Summary"]
    assert info["Requires-Python"] == ">=3.9"
    requires = info.get_all("Requires-Dist")
    assert {"numpy", "pandas"} <= set(requires)
    assert "openpyxl ; extra == 'excel'" in requires
    # Typed: the marker is installed, and so a checker reads the hints.
    shipped = {str(f) for f in metadata.distribution("pdprofile").files}
    assert "pdprofile/py.typed" in shipped
    assert (PACKAGE / "py.typed").is_file()


def test_a_type_checker_reads_the_hints(tmp_path):
    """mypy takes a notebook's calls as they are, and finds the two wrong
    ones: it reads the installed package's hints, and they say what each
    call takes and gives."""
    mypy = pytest.importorskip("mypy.api")
    script = tmp_path / "use.py"
    script.write_text(
        "import numpy as np\n"
        "import pdprofile\n"
        "p = pdprofile.profile([10.0, 12.5], [2.0, 1.5], 0, 20, name='a')\n"
        "x, density, cumulative = p\n"
        "s = pdprofile.read_sample('run1')\n"
        "table = pdprofile.read_table('ages.csv', sigmas=2)\n"
        "pdprofile.compare({'a': p, 'b': s.profile(0, 20), 'c': 'c.prob'})\n"
        "pdprofile.plot([p, 'c.prob'], xrange=(0, 20)).save('f.svg')\n"
        "pdprofile.kde([s, (np.zeros(3), None)], 0, 20, points=512)\n"
        "pdprofile.mda(table, methods=['YSG'])\n"
        "pvalue: float = pdprofile.ks(p, [1.0, 2.0]).pvalue\n"
        "wrong: int = pdprofile.read_sample('run1')\n"
        "pdprofile.kde(table, 0, 20, points='many')\n")
    out, err, status = mypy.run([
        "--python-executable", sys.executable, "--no-error-summary",
        "--cache-dir", str(tmp_path / "cache"), str(script)])
    lines = sorted({line.split(":")[1] for line in out.splitlines()
                    if ": error:" in line})
    assert lines == ["12", "13"], out + err


def _imports_of(tree, module):
    """The package's modules `module` imports, at its top or in a function,
    leaving out what only a type checker reads (if TYPE_CHECKING:)."""
    found = set()

    def visit(node):
        if isinstance(node, ast.If) and ast.unparse(node.test).endswith(
                "TYPE_CHECKING"):
            for child in node.orelse:
                visit(child)
            return
        if isinstance(node, ast.ImportFrom):
            if node.level == 1 and node.module:
                found.add(node.module)
            elif node.level == 1:
                found.update(alias.name for alias in node.names)
            elif node.module and node.module.startswith("pdprofile."):
                found.add(node.module.split(".")[1])
        elif isinstance(node, ast.Import):
            found.update(a.name.split(".")[1] for a in node.names
                         if a.name.startswith("pdprofile."))
        for child in ast.iter_child_nodes(node):
            visit(child)

    visit(tree)
    found.discard(module)
    return found


def test_no_module_imports_one_that_imports_it_back():
    modules = {p.stem: p for p in PACKAGE.glob("*.py") if p.stem != "__init__"}
    graph = {m: _imports_of(ast.parse(p.read_text()), m) & set(modules)
             for m, p in modules.items()}
    # A depth-first walk; a module met again on its own path is a circle.
    done, path = set(), []

    def walk(module):
        if module in path:
            circle = path[path.index(module):] + [module]
            raise AssertionError("import circle: " + " -> ".join(circle))
        if module in done:
            return
        path.append(module)
        for imported in sorted(graph[module]):
            walk(imported)
        path.pop()
        done.add(module)

    for module in sorted(graph):
        walk(module)
    assert graph["_profiles"], "the graph was read"


def _public_callables():
    """Every public function and every public method of a public class,
    by name."""
    for name in pdprofile.__all__:
        thing = getattr(pdprofile, name)
        if inspect.isfunction(thing):
            yield name, thing
        elif inspect.isclass(thing):
            for attr, member in vars(thing).items():
                if inspect.isfunction(member) and not attr.startswith("_"):
                    yield f"{name}.{attr}", member


def _sections(doc):
    lines = inspect.cleandoc(doc).splitlines()
    return {lines[i] for i in range(len(lines) - 1)
            if lines[i + 1].strip() and set(lines[i + 1].strip()) == {"-"}
            and len(lines[i + 1].strip()) == len(lines[i].strip())}


def test_every_public_callable_has_hints_and_a_numpydoc_page():
    names = {**vars(pdprofile), **vars(_types), "pd": pandas, "np": numpy,
             "npt": numpy.typing, "os": os}
    lacking = []
    seen = 0
    for name, function in _public_callables():
        seen += 1
        signature = inspect.signature(function)
        parameters = [p for p in signature.parameters.values()
                      if p.name != "self"]
        hints = typing.get_type_hints(function, localns=names)
        unhinted = [p.name for p in parameters if p.name not in hints
                    and p.kind is not p.VAR_KEYWORD]
        if unhinted or "return" not in hints:
            lacking.append(f"{name}: no hint for {unhinted or 'return'}")
        doc = function.__doc__ or ""
        sections = _sections(doc) if doc else set()
        needed = {"Examples"}
        if parameters:
            needed.add("Parameters")
        if hints.get("return", type(None)) is not type(None):
            needed.add("Returns")
        if not needed <= sections or ">>>" not in doc:
            lacking.append(f"{name}: no {sorted(needed - sections)} "
                           "or no example")
    assert not lacking, "\n".join(lacking)
    assert seen > 20


def test_every_public_class_has_an_example():
    classes = [n for n in pdprofile.__all__
               if inspect.isclass(getattr(pdprofile, n))]
    assert [n for n in classes
            if ">>>" not in (getattr(pdprofile, n).__doc__ or "")] == []
