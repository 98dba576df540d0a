// The velox.exe binary: the game on the Windows console.
//
// Its arguments come from the command line as the system keeps it, in
// UTF-16 (wmain, linked with -municode), and are handed on in UTF-8, the
// encoding the game decodes a name from, as the Linux build gets them from
// a UTF-8 terminal. The ANSI arguments of main would come in the system's
// code page, where a name such as "José" arrives as bytes no UTF-8 decoder
// reads as the letters typed at the name prompt.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/program.h"

namespace {

// An unpaired surrogate, which no typed name holds, becomes U+FFFD.
std::string utf8Of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int units = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, text.data(), bytes, nullptr, nullptr);
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(utf8Of(argv[i]));
  runProgram(arguments);
}
