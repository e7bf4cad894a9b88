#include "EditMask.h"
// (being written)
