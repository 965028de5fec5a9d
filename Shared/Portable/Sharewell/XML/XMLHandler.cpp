/*
 * Supplies the empty bodies that run for events a handler does not override.
 */
#include "Sharewell/XML/XMLHandler.h"

XMLHandler::~XMLHandler() = default;

void XMLHandler::StartElement(ConstData, const XMLAttributeList&) {}

void XMLHandler::EndElement(ConstData) {}

void XMLHandler::Characters(ConstData) {}

void XMLHandler::ProcessingInstruction(ConstData, ConstData) {}
