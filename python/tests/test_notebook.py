"""The example notebook, docs/example.ipynb, run from start to end by
nbclient on a kernel of this interpreter (the one the package is installed
for): each cell without an error, the figure and the table shown."""

import json
import sys

import nbformat
from nbclient import NotebookClient

from conftest import TOP

NOTEBOOK = TOP / "docs" / "example.ipynb"


def run_notebook(folder, monkeypatch):
    """The notebook executed in `folder`, on a kernel named for this run
    alone, so that no kernel installed elsewhere is taken for it."""
    kernel = folder / "jupyter" / "kernels" / "pdprofile-test"
    kernel.mkdir(parents=True)
    (kernel / "kernel.json").write_text(json.dumps({
        "argv": [sys.executable, "-m", "ipykernel_launcher", "-f",
                 "{connection_file}"],
        "display_name": "pdprofile test", "language": "python"}))
    monkeypatch.setenv("JUPYTER_PATH", str(folder / "jupyter"))
    monkeypatch.setenv("JUPYTER_RUNTIME_DIR", str(folder / "runtime"))
    monkeypatch.setenv("IPYTHONDIR", str(folder / "ipython"))
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    NotebookClient(notebook, kernel_name="pdprofile-test", timeout=120,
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
