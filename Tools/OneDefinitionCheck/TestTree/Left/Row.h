/*
 * Defines a global Row that holds one int, initially zero.
 */
#pragma once

struct Row {
    int count = 0;
};
