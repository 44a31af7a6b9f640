#!/usr/bin/env bash
# Renders the launcher's windows in English, Russian, Thai, Arabic,
# Vietnamese, Korean, German and Polish into docs/renderings/<language>/: the
# main window while it waits to download and while it downloads, the three
# settings pages, the install-folder dialog with a folder too long for its
# box and the message box with each language's longest title and text and a
# long detail. The pictures are the test launcher's own off-screen renderings
# of its windows, saved through the command channel by the every-language
# layout tests (which also report any text that does not fit), then laid on a
# grey ground and reduced to 256 colours to keep them small.
#   bash scripts/render-languages.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
languages=(en ru th ar vi ko de pl)

cmake --build "$build" --target launcher_test windows_main_form_tests \
  windows_setting_form_tests windows_dialog_language_tests >/dev/null

shots=
trap '[ -z "$shots" ] || rm -rf "$shots"' EXIT
shots=$(mktemp -d)
winshots="Z:${shots//\//\\}"
export QUORVEL_WINEPREFIX=$build/wineprefix

# One test program, in a prefix and on a display of its own, from the
# folder CTest runs it in; a layout fault is reported but still renders.
render() {
  local name=$1 filter=$2
  (cd "$build/tests/windows" &&
   QUORVEL_OWN_PREFIX=render-$name QUORVEL_PNG_DIR=$winshots QUORVEL_SHOTS_DIR=$winshots \
     "$root/scripts/wine-run.sh" "./$name.exe" --gtest_color=no --gtest_filter="$filter" \
     >"$shots/$name.log" 2>&1) ||
    echo "render-languages: $name reported faults (see below)" >&2
}
render windows_main_form_tests '*MainFormLookTest.EveryLanguageFitsInEachState*' &
render windows_setting_form_tests '*SettingFormLookTest.EveryLanguageFitsOnEachPage*' &
render windows_dialog_language_tests \
  '*DialogLanguageGroupTest.EveryDialogFitsEveryLanguage*:*DialogLanguagesTest.ALongFolderIsCutWithAnEllipsis' &
wait
grep -h -E '^[^ ].*(Failure|fault)|does not fit|reaches out' "$shots"/*.log >&2 || true

/usr/bin/python3 - "$shots" "$root/docs/renderings" "${languages[@]}" <<'PY'
import os
import sys

from PIL import Image

shots, out, languages = sys.argv[1], sys.argv[2], sys.argv[3:]
# The picture's name in docs/renderings/<language>/ and the test's file.
pictures = [
    ("main_waiting.png", "lang/main_waiting_{}.png"),
    ("main_downloading.png", "lang/main_{}.png"),
    ("settings_general.png", "settings_0_{}.png"),
    ("settings_game_files.png", "settings_1_{}.png"),
    ("settings_version.png", "settings_2_{}.png"),
    ("msgbox.png", "msgbox_{}.png"),
    ("install_folder.png", "setup_cut_{}.png"),
]
missing = []
for language in languages:
    folder = os.path.join(out, language)
    os.makedirs(folder, exist_ok=True)
    for name, source in pictures:
        path = os.path.join(shots, source.format(language))
        if not os.path.exists(path):
            missing.append(path)
            continue
        picture = Image.open(path).convert("RGBA")
        # On the grey the design's mockups stand on, then 256 colours with
        # dithering: a few hundred KB less per window, text still sharp.
        ground = Image.new("RGBA", picture.size, (74, 79, 88, 255))
        flat = Image.alpha_composite(ground, picture).convert("RGB")
        small = flat.quantize(256, method=Image.Quantize.MEDIANCUT,
                              dither=Image.Dither.FLOYDSTEINBERG)
        small.save(os.path.join(folder, name), optimize=True)
if missing:
    sys.exit("render-languages: not rendered: " + ", ".join(missing))
PY
du -sh "$root/docs/renderings"
