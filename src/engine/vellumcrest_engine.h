#pragma once
// The one start-up call of the engine: registers the serializable classes of
// every layer, bottom-up, with the engine's object builder. A program, test or
// fuzz target calls it once before it reads any serialized object; later calls
// do nothing. Reading before it is a fatal program error.
void vellumcrest_engine_init();
