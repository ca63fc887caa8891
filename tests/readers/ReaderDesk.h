#pragma once

#include "support/Desk.h"

namespace shelvar::test {

using ReaderDesk = Desk;

} // namespace shelvar::test
