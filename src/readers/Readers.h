#pragma once

// The reader rules, one class to a file.
#include "readers/ReaderAccount.h"
#include "readers/ReaderPhoto.h"
#include "readers/ReaderRecord.h"
#include "readers/ReaderRegistration.h"
#include "readers/ReaderSearch.h"
