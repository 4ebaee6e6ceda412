// Empty on purpose: the library only exists to link the whole core with the allowed Qt modules.
