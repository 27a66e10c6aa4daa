# Folders of many images for the scripts that interrupt runs of the tool.
# Sourced; needs $work (a scratch folder) and $fixtures (tests/fixtures/cli).

# Fills $work/template with $1 images, a third each of two JPEGs and a PNG.
make_template() {
  mkdir -p "$work/template"
  local i
  for i in $(seq -w 1 "$1"); do
    case $((10#$i % 3)) in
      0) cp "$fixtures/foto.jpg" "$work/template/img$i.jpg" ;;
      1) cp "$fixtures/ancha.jpg" "$work/template/img$i.jpg" ;;
      2) cp "$fixtures/logo.png" "$work/template/img$i.png" ;;
    esac
  done
}

# A folder $1/imagenes holding the template's images, as hard links.
make_folder() {
  mkdir -p "$1/imagenes"
  ln "$work/template/"* "$1/imagenes/"
}
