// Writes the input to a file with one picture extension and loads it with LoadPicture().
// Built once per kind: KAROMETTO_FUZZ_EXTENSION is "bmp", "ico", "jpg", "wmf" or "emf".
//
// A decoder may refuse the input with EPictureError; anything else it raises, and any
// crash, is a finding. A picture it returns is not null and keeps within the decoders'
// size limits.
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "PictureDecoders.h"
#include "PictureLoader.h"
#include "platform/TemporaryFile.h"

#ifndef KAROMETTO_FUZZ_EXTENSION
#error "KAROMETTO_FUZZ_EXTENSION names the kind of picture"
#endif

using namespace karometto;
using karometto::fuzz::Require;

namespace {

constexpr std::string_view kExtension = KAROMETTO_FUZZ_EXTENSION;
constexpr bool kMetafile = kExtension == "wmf" || kExtension == "emf";

std::filesystem::path gPictureFile;  // rewritten for each input

void RemovePictureFile() {
  std::error_code ignored;
  std::filesystem::remove(gPictureFile, ignored);
}

void WriteInput(const uint8_t* Data, size_t Size) {
  std::FILE* out = std::fopen(gPictureFile.c_str(), "wb");
  Require(out != nullptr, "the picture file can be written");
  const bool written = std::fwrite(Data, 1, Size, out) == Size;
  Require(std::fclose(out) == 0 && written, "the picture file is written whole");
}

}  // namespace

// Qt draws text through fontconfig, which refers to the parts of a character set by their
// offset from the set, not by pointer: LeakSanitizer cannot follow them and reports sets
// that are still in use as leaks (a set held by a global variable is reported too).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef KAROMETTO_FUZZ_EMF2SVG
  setenv("KAROMETTO_EMF2SVG", KAROMETTO_FUZZ_EMF2SVG, 0);  // the helper of this build
#endif
#ifdef KAROMETTO_FUZZ_WMF2SVG
  setenv("KAROMETTO_WMF2SVG", KAROMETTO_FUZZ_WMF2SVG, 0);
#endif
  // Qt keeps references to its arguments; the fuzzer's own stay with the fuzzer.
  static int argc = 1;
  static char name[] = "karometto-fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);

  TTemporaryFile file(TemporaryFolder(), "karometto-fuzz-", "." + std::string(kExtension));
  file.Close();
  file.Keep();  // rewritten for each input, removed at exit
  gPictureFile = file.Path();
  std::atexit(RemovePictureFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  WriteInput(Data, Size);
  QImage picture;
  try {
    picture = LoadPicture(gPictureFile).Image;
  } catch (const EPictureError&) {
    return 0;
  }
  Require(!picture.isNull(), "a loaded picture is not null");
  if (kMetafile) {
    Require(picture.width() <= pictures::kMaxMetafileSide && picture.height() <= pictures::kMaxMetafileSide,
            "a metafile is drawn at most kMaxMetafileSide pixels a side");
  } else {
    Require(int64_t{picture.width()} * picture.height() <= pictures::kMaxPicturePixels,
            "a raster picture has at most kMaxPicturePixels pixels");
  }
  return 0;
}
