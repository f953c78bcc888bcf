"""The example notebook, docs/example.ipynb, run from start to end by
nbclient on its own kernel, installed as the README says for this
interpreter (the one the package is installed for): each cell without an
error, the figure and the table shown, and nothing left in the temporary
folder."""

import re
import shlex
import subprocess
import sys

import nbformat
from nbclient import NotebookClient

from conftest import TOP

NOTEBOOK = TOP / "docs" / "example.ipynb"


def readme_kernel_install():
    """The words after `.venv/bin/python` of the README's kernel install."""
    text = (TOP / "README.md").read_text()
    found = re.search(r"^ +\.venv/bin/python (-m ipykernel install .*)$", text,
                      re.M)
    assert found, "the README says how to install the notebook's kernel"
    return shlex.split(found.group(1))


def run_notebook(folder, monkeypatch):
    """The notebook executed in `folder` by the kernel it names, installed
    as the README says for a user whose home is in `folder`, so that no
    kernel installed elsewhere is taken for it."""
    home = folder / "home"
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.setenv("JUPYTER_DATA_DIR", str(home / "jupyter"))
    monkeypatch.delenv("JUPYTER_PATH", raising=False)
    monkeypatch.setenv("JUPYTER_RUNTIME_DIR", str(folder / "runtime"))
    monkeypatch.setenv("IPYTHONDIR", str(folder / "ipython"))
    subprocess.run([sys.executable, *readme_kernel_install()], check=True,
                   capture_output=True)
    # The notebook's own temporary folder, to be left empty.
    (folder / "tmp").mkdir()
    monkeypatch.setenv("TMPDIR", str(folder / "tmp"))
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    NotebookClient(notebook, timeout=120,
                   resources={"metadata": {"path": str(folder)}}).execute()
    return notebook


def test_the_example_notebook_runs_from_start_to_end(tmp_path, monkeypatch):
    notebook = run_notebook(tmp_path, monkeypatch)
    shown = [output.get("data", {}) for cell in notebook.cells
             if cell.cell_type == "code" for output in cell.outputs]
    assert sum("image/svg+xml" in data for data in shown) == 2
    tables = [data["text/html"] for data in shown if "text/html" in data]
    assert any("likeness" in t and "kuiper_p" in t for t in tables)
    errors = [output for cell in notebook.cells if cell.cell_type == "code"
              for output in cell.outputs if output.output_type == "error"]
    assert not errors
    assert list((tmp_path / "tmp").iterdir()) == []
