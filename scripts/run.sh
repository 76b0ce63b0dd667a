#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zorbindex. The program keeps its
# five data files in its working directory: here that is ~/Zorbindex (or the
# folder named by ZORBINDEX_DATA).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
data="${ZORBINDEX_DATA:-$HOME/Zorbindex}"
mkdir -p "$data"
cd "$data"
exec "$root/build/shell/zorbindex"
