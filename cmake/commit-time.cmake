# SPDX-License-Identifier: MIT
# The time of the commit a source archive was made from, in seconds since
# 1970: git archive fills it in (export-subst in .gitattributes). In a clone
# it stays unfilled, and the time is taken from git itself.
set(DECIMAL_TOOLS_COMMIT_TIME "$Format:%ct$")
