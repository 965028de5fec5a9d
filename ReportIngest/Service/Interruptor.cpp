/*
 * The body of Check is empty: it returns at once and interrupts nothing.
 */
#include "ReportIngest/Service/Interruptor.h"

Interruptor::~Interruptor() = default;

void Interruptor::Check() {}
