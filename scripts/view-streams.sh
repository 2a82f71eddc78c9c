# The viewer benchmarks' streams, for `source`: plain HP-GL/2 that the viewer and hp2xx
# both read.

# strokes N: N short pen-down moves anywhere on the plot area, eight pens in turn, the
# default width; the same stream for the same N.
strokes() {
  awk -v n="$1" 'BEGIN { srand(1); printf "IN;SP1;PW;";
    for (i = 0; i < n; i++) {
      if (i % 1000 == 0) printf "SP%d;", 1 + int(i / 1000) % 8;
      x = int(rand() * 10000); y = int(rand() * 7500);
      printf "PU%d,%d;PD%d,%d;", x, y, x + int(rand() * 400) - 200, y + int(rand() * 400) - 200 }
    printf "PU;SP0;\n" }'
}
