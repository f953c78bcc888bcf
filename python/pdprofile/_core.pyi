# The compiled module (python/src/), as a type checker sees it: the
# package's own modules call it, a user never does, so beyond the version
# each of its names is Any.
from typing import Any

version: str

def __getattr__(name: str) -> Any: ...
