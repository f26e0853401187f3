"""The proxy configuration the README shows is the site file that is
shipped and that the deployment test runs: its one nginx block, byte for
byte.

    readme_site.py README SITE_FILE
"""

import re
import sys

readme, site = (open(path, encoding="utf-8").read() for path in sys.argv[1:3])
blocks = re.findall(r"^```nginx\n(.*?)^```$", readme, re.M | re.S)
if len(blocks) != 1:
    sys.exit(f"the README shows {len(blocks)} nginx blocks, not one")
if blocks[0] != site:
    sys.exit(f"the README's nginx block is not {sys.argv[2]}: copy the file into it")
print("the README shows the shipped site file")
