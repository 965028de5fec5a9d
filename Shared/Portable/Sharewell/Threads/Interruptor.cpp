/*
 * Supplies the default check, which returns at once and so lets work continue.
 */
#include "Sharewell/Threads/Interruptor.h"

Interruptor::~Interruptor() = default;

void Interruptor::Check() {}
