/* The effect names of CVL_IPLImageProcess with the family of each, and
   whether the library at hand has built a name's body. */
#ifndef CVL_EFFECTS_H
#define CVL_EFFECTS_H

struct cvl_effect_name {
    const char *name;
    const char *family;
};

extern const struct cvl_effect_name cvl_effect_names[];
extern const int cvl_effect_name_count;

/* 1 when the effect has a body. Runs it on a 1 x 1 canvas of its own, so
   call it with no canvas of the caller's alive. */
int cvl_effect_built(const char *name);

int cvl_effect(int argc, char **argv);

#endif
