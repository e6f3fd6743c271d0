#include "StrPtrDict.h"

StrPtrDict::~StrPtrDict() = default;
