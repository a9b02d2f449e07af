#!/usr/bin/env bash
# Regenerates the binary static files under docroot/ (logo, flags, play/stop/pause icons,
# demonstration MP3s). The build never runs this; the generated files are committed.
#
# Needs: librsvg2-bin (rsvg-convert), fonts-dejavu-core, sox, lame.
# Usage: scripts/make-assets.sh [docroot]   (default: the repository's docroot/)
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
docroot=${1:-"$repo_root/docroot"}

for tool in rsvg-convert sox lame; do
  command -v "$tool" >/dev/null || { echo "make-assets: missing '$tool'" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$docroot/wt/style/img" "$docroot/style/img"

# render NAME.svg (read from stdin) to OUT.png at WIDTHxHEIGHT pixels
render_svg() {
  local out=$1 width=$2 height=$3 svg="$work/$(basename "$1" .png).svg"
  cat >"$svg"
  rsvg-convert --width "$width" --height "$height" --format png --output "$out" "$svg"
}

# --- Logo: equalizer badge + dark word mark (sits on the light header), transparent, 200x50 -----------------------------------
render_svg "$docroot/wt/style/img/logo.png" 200 50 <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="200" height="50" viewBox="0 0 200 50">
  <defs>
    <linearGradient id="badge" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#f7b733"/>
      <stop offset="1" stop-color="#e8781e"/>
    </linearGradient>
  </defs>
  <rect x="3" y="5" width="40" height="40" rx="9" fill="url(#badge)"/>
  <g fill="#ffffff">
    <rect x="10" y="19" width="4" height="12" rx="2"/>
    <rect x="17" y="12" width="4" height="26" rx="2"/>
    <rect x="24" y="16" width="4" height="18" rx="2"/>
    <rect x="31" y="21" width="4" height="8" rx="2"/>
  </g>
  <text x="53" y="34" font-family="DejaVu Sans" font-weight="bold" font-size="25"
        letter-spacing="2" fill="#1f2a36">TESMOR</text>
</svg>
SVG

# --- Language flags (drawn at 2x for sharp 30x20 buttons) --------------------------------------
render_svg "$docroot/style/img/flag_en.png" 60 40 <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40" viewBox="0 0 60 30"
     preserveAspectRatio="none">
  <clipPath id="flag"><rect width="60" height="30"/></clipPath>
  <clipPath id="quarters"><path d="M30,15 h30 v15 z v15 h-30 z h-30 v-15 z v-15 h30 z"/></clipPath>
  <g clip-path="url(#flag)">
    <rect width="60" height="30" fill="#012169"/>
    <path d="M0,0 L60,30 M60,0 L0,30" stroke="#ffffff" stroke-width="6"/>
    <path d="M0,0 L60,30 M60,0 L0,30" clip-path="url(#quarters)" stroke="#c8102e" stroke-width="4"/>
    <path d="M30,0 v30 M0,15 h60" stroke="#ffffff" stroke-width="10"/>
    <path d="M30,0 v30 M0,15 h60" stroke="#c8102e" stroke-width="6"/>
  </g>
</svg>
SVG

render_svg "$docroot/style/img/flag_pl.png" 60 40 <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40" viewBox="0 0 60 40">
  <rect width="60" height="20" fill="#ffffff"/>
  <rect y="20" width="60" height="20" fill="#dc143c"/>
</svg>
SVG

# --- Player icons, 16x16: a coloured disc with a white glyph ------------------------------------
# icon NAME TOP-COLOUR BOTTOM-COLOUR RIM-COLOUR GLYPH-SVG
icon() {
  render_svg "$docroot/$1.png" 16 16 <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <defs>
    <linearGradient id="disc" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="$2"/>
      <stop offset="1" stop-color="$3"/>
    </linearGradient>
  </defs>
  <circle cx="8" cy="8" r="7.5" fill="$4"/>
  <circle cx="8" cy="8" r="6.6" fill="url(#disc)"/>
  $5
</svg>
SVG
}
icon play  "#43c17a" "#23894c" "#1d6e3d" '<path d="M6.3,4.5 L11.6,8 L6.3,11.5 Z" fill="#ffffff"/>'
icon pause "#f5a94a" "#e0741c" "#b95d12" '<rect x="5.2" y="4.7" width="2.1" height="6.6" rx="0.5" fill="#ffffff"/><rect x="8.7" y="4.7" width="2.1" height="6.6" rx="0.5" fill="#ffffff"/>'
icon stop  "#e5604f" "#b8322a" "#962820" '<rect x="5.1" y="5.1" width="5.8" height="5.8" rx="0.8" fill="#ffffff"/>'

# --- Demonstration audio: mono 44.1 kHz, 64 kbit/s MP3s, distinguishable at once ---------------
# mp3 NAME TITLE VOICES SOX-EFFECTS...   (one synth voice per input channel; the effects mix
# them down with "remix -"; sox -R: repeatable output, fixed random seeds)
mp3() {
  local name=$1 title=$2 voices=$3; shift 3
  sox -R -r 44100 -c "$voices" -n -r 44100 -c 1 -b 16 "$work/$name.wav" "$@" norm -3
  lame --quiet -m m -b 64 --resample 44.1 --tt "$title" --ta "TESMOR demo" \
       "$work/$name.wav" "$docroot/$name.mp3"
}
# C major, plucked and struck together, ringing out
mp3 1 "C major" 3 synth 4 pluck C4 pluck E4 pluck G4 remix - fade 0 4 1.5
# A minor, plucked as a rising arpeggio
mp3 2 "A minor arpeggio" 4 synth 4.5 pluck A3 pluck C4 pluck E4 pluck A4 \
    delay 0 0.3 0.6 0.9 remix - fade 0 4.5 1.5
# F major pad with a slow tremolo and some room
mp3 Lintover "F major pad" 4 synth 5 sine F3 sine A3 sine C4 sine F4 \
    remix - tremolo 5 25 fade q 0.4 5 1.5 reverb 40

ls -l "$docroot"/*.png "$docroot"/*.mp3 "$docroot"/style/img/*.png "$docroot"/wt/style/img/*.png
