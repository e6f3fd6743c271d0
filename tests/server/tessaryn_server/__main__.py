"""python3 -m tessaryn_server, or python3 path/to/tessaryn_server."""

import os
import sys

if not __package__:
    # Run as a directory: make the package importable by its name.
    sys.path[0] = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

from tessaryn_server.cli import main  # noqa: E402

sys.exit(main())
