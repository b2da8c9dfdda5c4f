// The translation unit that the precompiled header targets compile.
