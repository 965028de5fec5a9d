/*
 * Empty defaults let a receiver override only the three operations.
 */
#include "Sharewell/Difference/DifferenceReceiver.h"

DifferenceReceiver::~DifferenceReceiver() = default;
void DifferenceReceiver::Begin() {}
void DifferenceReceiver::End() {}
