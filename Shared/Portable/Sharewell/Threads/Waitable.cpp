/*
 * Defines the virtual destructor, through which deleting a Waitable pointer reaches the derived
 * class.
 */
#include "Sharewell/Threads/Waitable.h"

Waitable::~Waitable() = default;
