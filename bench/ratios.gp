# The chart of bench/README.md: each peer's time relative to ours, per
# workload, on a log scale (above 1: we are faster). Reads ratios.dat from
# the results directory given as `dir`; writes ratios.png there.
if (!exists("dir")) dir = "bench/results"
set terminal pngcairo size 1500,720 font "DejaVu Sans,10"
set output dir."/ratios.png"
set title "Time of each engine relative to fennick (log scale; above 1 = fennick faster)"
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y 10
# from a tenth to the slowest peers (std::regex: over a thousand times)
set yrange [0.1:5000]
set grid ytics
set ylabel "peer time / fennick time"
set xtics rotate by -35 scale 0 font ",9"
set key outside right top
set datafile missing "NaN"
set arrow from graph 0, first 1 to graph 1, first 1 nohead lw 2 lc rgb "black"
plot for [col=2:8] dir."/ratios.dat" using col:xtic(1) title columnheader(col)
