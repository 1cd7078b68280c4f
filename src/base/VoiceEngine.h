#pragma once

namespace tavilo {

// Which recogniser voice follow uses, as the model's setting stores it. It lives in base
// because both the model and voice follow need it and neither may reach into the other.
// `auto` is a C++ keyword, so that case is spelled `automatic`; it is stored as "auto".
enum class VoiceEngine { automatic, appleZh, appleEn, whisperMixed };

} // namespace tavilo
