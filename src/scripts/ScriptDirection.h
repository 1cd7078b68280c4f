#pragma once

namespace tavilo {

// Which way to move through the script library from the current script.
enum class ScriptDirection { forward, backward };

} // namespace tavilo
