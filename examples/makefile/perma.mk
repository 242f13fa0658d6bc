# perma and its tables for a firmware built with make: include this file, or paste it, anywhere
# in the Makefile. It keeps the Makefile's default goal, and pkg-config and hypso are asked
# only by a recipe that needs them, so `make clean` needs neither. The Makefile's own rules
# compile with $(PERMA_CFLAGS) (keep CXXFLAGS a recursive `=` variable, which this file
# extends for tables.o), compile tables.cpp into $(OBJ)/tables.o and link with $(PERMA_LIBS).
perma_goal := $(.DEFAULT_GOAL)
PKG_CONFIG ?= pkg-config
HYPSO ?= $(shell command -v hypso)
TEMPERATURE ?= 15
# The objects' and the table's directory.
OBJ ?= obj
PERMA_FLAVOUR = $(shell $(PKG_CONFIG) --variable=flavour perma)
perma_pc = $(if $(filter device,$(PERMA_FLAVOUR)),$(shell $(PKG_CONFIG) $1 perma),$(error \
    pkg-config finds $(or $(PERMA_FLAVOUR:%=the % perma),no perma): set PKG_CONFIG_PATH to the \
    device install's lib/pkgconfig))
PERMA_CFLAGS = $(call perma_pc,--cflags)
PERMA_SHARED_CFLAGS = $(call perma_pc,--variable=shared_cflags)
PERMA_LIBS = $(call perma_pc,--libs)
# Link flags that put the store's long operations in fast work RAM, for a link on the
# toolchain's own script; a firmware with its own names *(.text.perma_fast.*) in it instead.
PERMA_FAST_LDFLAGS = $(call perma_pc,--variable=fast_ldflags)
# hypso names its file with two digits: hypso05.txt for 5 degrees.
PERMA_TABLE = hypso$(if $(filter 0 1 2 3 4 5 6 7 8 9,$(TEMPERATURE)),0)$(TEMPERATURE).txt
# tables.cpp holds the one definition of gHypso; it is rebuilt when the temperature changes.
$(OBJ)/tables.o: CXXFLAGS += -I$(OBJ) -DHYPSO_TABLES='"$(PERMA_TABLE)"'
$(OBJ)/tables.o: $(OBJ)/$(PERMA_TABLE) $(OBJ)/temperature
# hypso writes hypsoNN.txt into its working directory; a new hypso writes it again.
$(OBJ)/$(PERMA_TABLE): $(HYPSO)
	@mkdir -p $(@D)
	cd $(@D) && $(abspath $(or $(HYPSO),$(error no hypso on PATH: set HYPSO to the hypso \
	    of a host install))) $(TEMPERATURE)
# Rewritten only when the temperature differs from the last build's.
$(OBJ)/temperature: FORCE
	@mkdir -p $(@D)
	@echo $(TEMPERATURE) | cmp -s - $@ || echo $(TEMPERATURE) >$@
FORCE:
.PHONY: FORCE
.DEFAULT_GOAL := $(perma_goal)
