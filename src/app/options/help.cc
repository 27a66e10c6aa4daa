/*
 * Builds the help text by joining a fixed table of Spanish pieces and putting the invocation name
 * wherever a piece holds "%s". helpText walks the table in order and hands each piece to
 * appendWithName, which adds to one growing string, so the table order is the screen order and the
 * pieces carry their own line breaks. The text is returned, not printed, and nothing is kept
 * between calls. A compile-time check ties the defaults told in the prose to the constants of the
 * conversion code.
 */
#include "app/options/help.h"

#include <array>

#include "convert/plan.h"

namespace imgb64::app {
namespace {

// The screen tells the defaults in its own words, "Por defecto: 800" and
// "Por defecto: 80".
static_assert(convert::kDefaultMaxWidth == 800 && convert::kDefaultQuality == 80,
              "the help screen tells the defaults");

// The screen, piece by piece in the order shown; "%s" stands for the
// invocation name.
constexpr std::array<std::string_view, 70> kHelpTexts = {
    "\n╔════════════════════════════════════════════════════════════════════╗\n",
    "║      Procesador de Imágenes a Base64 / TypeScript                 ║\n",
    "╚════════════════════════════════════════════════════════════════════╝\n\n",
    "DESCRIPCIÓN:\n",
    "  Redimensiona imágenes y las convierte a Base64 o archivos TypeScript.\n",
    "  Mantiene la relación de aspecto automáticamente.\n\n",
    "USO:\n",
    "  %s -dir <directorio> [opciones]\n\n",
    "PARÁMETROS:\n",
    "  -dir string\n",
    "        Directorio con las imágenes a procesar (REQUERIDO)\n",
    "        Formatos soportados: JPG, JPEG, PNG\n\n",
    "  -width int\n",
    "        Ancho máximo en píxeles (mantiene proporción)\n",
    "        No se puede usar junto con -height\n",
    "        Por defecto: 800\n\n",
    "  -height int\n",
    "        Alto máximo en píxeles (mantiene proporción)\n",
    "        No se puede usar junto con -width\n\n",
    "  -quality int\n",
    "        Calidad de compresión JPEG (1-100)\n",
    "        Por defecto: 80\n\n",
    "  -ts\n",
    "        Generar archivos TypeScript individuales (.b64.ts)\n",
    "        Formato: export const nombre = \"data:image/jpeg;base64,...\"\n",
    "        No se puede usar con -tsgroup ni -tsgrouparray\n\n",
    "  -tsgroup\n",
    "        Generar un único archivo TypeScript con exports individuales\n",
    "        Archivo: nombre-directorio.b64.ts\n",
    "        No se puede usar con -ts ni -tsgrouparray\n\n",
    "  -tsgrouparray\n",
    "        Generar un único archivo TypeScript con Record<string, string>\n",
    "        Archivo: nombre-directorio.b64.ts\n",
    "        Formato: export const images: Record<string, string> = {...}\n",
    "        No se puede usar con -ts ni -tsgroup\n\n",
    "  -h, -help\n",
    "        Muestra esta ayuda\n\n",
    "EJEMPLOS:\n",
    "  # Uso básico (ancho 800px por defecto)\n",
    "  %s -dir ./imagenes\n\n",
    "  # Redimensionar a 2480px de ancho para PDF A4 a 300 DPI\n",
    "  %s -dir ./imagenes -width 2480\n\n",
    "  # Redimensionar por altura con calidad máxima\n",
    "  %s -dir ./imagenes -height 3508 -quality 95\n\n",
    "  # Generar archivos TypeScript individuales\n",
    "  %s -dir ./imagenes -width 800 -ts\n\n",
    "  # Generar un único archivo TypeScript con exports individuales\n",
    "  %s -dir ./imagenes -width 800 -tsgroup\n\n",
    "  # Generar un único archivo TypeScript con Record\n",
    "  %s -dir ./imagenes -width 800 -tsgrouparray\n\n",
    "  # Dimensiones para visualización web\n",
    "  %s -dir ./imagenes -width 1240 -quality 85\n\n",
    "DIMENSIONES RECOMENDADAS PARA PDF:\n",
    "  ┌─────────────────────┬─────────┬─────────────────┐\n",
    "  │ Uso                 │ Ancho   │ DPI             │\n",
    "  ├─────────────────────┼─────────┼─────────────────┤\n",
    "  │ Impresión A4        │ 2480 px │ 300 DPI         │\n",
    "  │ Pantalla A4         │ 1240 px │ 150 DPI         │\n",
    "  │ Web/Email           │  800 px │  96 DPI         │\n",
    "  └─────────────────────┴─────────┴─────────────────┘\n\n",
    "NOTAS:\n",
    "  • La relación de aspecto se mantiene automáticamente\n",
    "  • No puedes usar -width y -height simultáneamente\n",
    "  • Solo puedes usar una opción de TypeScript a la vez\n",
    "  • Las imágenes más pequeñas que el tamaño especificado no se agrandan\n",
    "  • Archivos generados:\n",
    "      - Sin flags: nombreoriginal.base64\n",
    "      - Con -ts: nombreoriginal.b64.ts (uno por imagen)\n",
    "      - Con -tsgroup: nombre-directorio.b64.ts (exports individuales)\n",
    "      - Con -tsgrouparray: nombre-directorio.b64.ts (Record)\n\n",
};

// Appends `text` with each "%s" replaced by `name`. Only the text is scanned
// for "%s", so a percent sign in the name is copied like any other character.
void appendWithName(std::string& out, std::string_view text, std::string_view name) {
  // The view is cut from the front on each round, so `at` counts from the start of what is still
  // unread, not from the start of the piece.
  for (size_t at = text.find("%s"); at != std::string_view::npos; at = text.find("%s")) {
    // For "  %s -dir ./imagenes" and the name "tool", `at` is 2: the two blanks and "tool" are
    // appended, and the unread rest then begins at " -dir".
    out.append(text.substr(0, at)).append(name);
    // The 2 is the length of "%s". Were the marker left in the view, the next search would find it
    // again at 0 and the loop would not end. `text` is a copy of the view, so the table stays
    // unchanged.
    text.remove_prefix(at + 2);
  }
  // Adds what follows the last marker, or the whole piece when it has none.
  out.append(text);
}

}  // namespace

std::string helpText(std::string_view invocationName) {
  std::string screen;
  // Pieces are scanned one at a time, so a marker must stand whole within one piece. The array
  // size is fixed at 70: one more piece needs a larger number to compile, while one fewer leaves
  // an empty view at the end, which adds nothing.
  for (std::string_view text : kHelpTexts) appendWithName(screen, text, invocationName);
  return screen;
}

}  // namespace imgb64::app
