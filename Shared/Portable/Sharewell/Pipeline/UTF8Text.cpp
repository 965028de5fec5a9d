#include "Sharewell/Pipeline/UTF8Text.h"

std::string ToUTF8Text(ConstData ansi) { return ConvertAnsiToUTF8(ansi.view()); }

std::string FromUTF8Text(ConstData utf8) { return ConvertUTF16ToAnsi(ConvertUTF8ToUTF16(utf8.view())); }
