// The precompiled headers are built with this translation unit's target; it holds no code.
